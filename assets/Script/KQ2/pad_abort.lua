-- Pad abort: one key, and the capsule does the rest by itself. The cues go on the screen.
local capsule = vessel.get_interface('KQ2-1')
local cue = oapi.create_annotation()
cue:set_pos(0.3, 0.05, 0.95, 0.25)
cue:set_colour({r = 1, g = 0.9, b = 0.5})

cue:set_text('Pad abort at 2 s (A)')
proc.wait_simtime(2)
capsule:send_bufferedkey(ktable.A)  -- abort: free of the launcher, abort engines, trunk, chutes armed
cue:set_text('ABORT: free of the launcher on the abort engines; the trunk goes at burnout, the chutes are armed')
proc.wait_simtime(12)
cue:set_text('Coasting up, heat shield into the airflow: the drogue and the mains come out on the way down')
while not capsule:get_groundcontact() do proc.skip() end
cue:set_text('Touchdown: the mains are cut loose')
