-- Pad abort: one key, and the capsule does the rest by itself. The cues go on the screen.
local capsule = vessel.get_interface('KQ2-1')
local cue = oapi.create_annotation()
cue:set_pos(0.03, 0.2, 0.4, 0.4)  -- the simulator's own place for notes, clear of its time and date
cue:set_colour({r = 1, g = 0.9, b = 0.5})

cue:set_text('Pad abort at 2 s (A)')
proc.wait_simtime(2)
capsule:send_bufferedkey(ktable.A)  -- abort: free of the launcher, abort engines, trunk, chutes armed
cue:set_text('ABORT: climbing away from the launcher on the abort engines')
while not vessel.get_handle('KQ2-1_Trunk') do proc.skip() end
cue:set_text('Burnout, trunk gone: the heat shield turns into the airflow and the drogue comes out')
while not vessel.get_handle('KQ2-1_Drogue') do proc.skip() end
cue:set_text('Drogue cut loose, the mains are out: touchdown in about 4 minutes')
while not capsule:get_groundcontact() do proc.skip() end
cue:set_text('Touchdown: the mains are cut loose')
