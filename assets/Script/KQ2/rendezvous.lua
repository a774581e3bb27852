-- Rendezvous: the docking ring takes the target's port, then draws the two vessels together; the capsule
-- undocks at 70 s. The cues go on the screen.
local capsule = vessel.get_interface('KQ2-1')
local cue = oapi.create_annotation()
cue:set_pos(0.03, 0.2, 0.4, 0.4)  -- the simulator's own place for notes, clear of its time and date
cue:set_colour({r = 0.6, g = 1, b = 0.8})

cue:set_text('Rendezvous: nose cone open at 1 s (B), docking ring out at 2 s (V)')
proc.wait_simtime(1)
capsule:send_bufferedkey(ktable.B)  -- open the nose cone (10 s)
proc.wait_simtime(2)
capsule:send_bufferedkey(ktable.V)  -- extend the docking ring; it moves out with the opening cone
cue:set_text('Nose cone opening, docking ring extending: capture in about 25 s')
while not capsule:get_dockstatus(capsule:get_dockhandle(0)) do proc.skip() end
cue:set_text('Captured on the ring: it retracts for the hard dock at 40 s (V)')

proc.wait_simtime(40)
capsule:send_bufferedkey(ktable.V)  -- retract the ring: it draws the target in (10 s)
cue:set_text('Docking ring retracting for the hard dock (10 s)')

proc.wait_simtime(50.01)  -- the ring closes in the frame of 50 s, after this script's slice
cue:set_text('Hard docked. Undocking at 70 s (in the cockpit: Ctrl+D)')
proc.wait_simtime(70)
capsule:undock(0)
cue:set_text('Undocked: the two part at 0.2 m/s')
proc.wait_simtime(90)
oapi.del_annotation(cue)
