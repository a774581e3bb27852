-- Rendezvous: the docking ring takes the target's port, then draws the two vessels together; the capsule
-- undocks at 70 s. The cues go on the screen.
local capsule = vessel.get_interface('KQ2-1')
local cue = oapi.create_annotation()
cue:set_pos(0.03, 0.2, 0.4, 0.4)  -- the simulator's own place for notes, clear of its time and date
cue:set_colour({r = 0.6, g = 1, b = 0.8})

-- A state saved in flight starts this script again from its first line with the simulation time at 0, but it
-- keeps its date: the mission's own time is reckoned from the date the scenario starts at (its Date line; a copy
-- of the scenario given another date needs it here too). B and V toggle, so each command is given in the slice
-- of its time, and not at all by a script that starts after that slice. Saves write the date to 1e-10 day
-- (9 us), well inside the half step that tells one slice from the next.
local START_MJD = 60310.5
local function mission_time() return 86400 * (oapi.get_simmjd() - START_MJD) end
local started = mission_time()
local half_step = oapi.get_simstep() / 2
local function wait_for(t) while mission_time() < t do proc.skip() end end
-- Waits for the slice of mission time t; false at once if the state the script started from has had it.
local function at(t)
  if started >= t + half_step then return false end
  wait_for(t - half_step)
  return true
end
local function docked() return capsule:get_dockstatus(capsule:get_dockhandle(0)) end

if started < 2 + half_step then cue:set_text('Rendezvous: nose cone open at 1 s (B), docking ring out at 2 s (V)') end
if at(1) then capsule:send_bufferedkey(ktable.B) end  -- open the nose cone (10 s)
if at(2) then capsule:send_bufferedkey(ktable.V) end  -- extend the docking ring; it moves out with the opening cone
if started < 40 + half_step then
  if not docked() then
    cue:set_text('Nose cone opening, docking ring extending: capture in about 25 s')
    while not docked() do proc.skip() end
  end
  cue:set_text('Captured on the ring: it retracts for the hard dock at 40 s (V)')
end

if at(40) then capsule:send_bufferedkey(ktable.V) end  -- retract the ring: it draws the target in (10 s)
-- The ring closes in the frame of 50 s, after this script's slice. The times waited for here lie between two
-- frames, where the date's rounding cannot move them from one slice to the next.
local HARD_DOCK = 50.01
if started < HARD_DOCK then cue:set_text('Docking ring retracting for the hard dock (10 s)') end

wait_for(HARD_DOCK)
if started < 70 + half_step then cue:set_text('Hard docked. Undocking at 70 s (in the cockpit: Ctrl+D)') end
if at(70) then capsule:undock(0) end
cue:set_text('Undocked: the two part at 0.2 m/s')
wait_for(90.01)
oapi.del_annotation(cue)
