-- Descent: the crew's two commands before entry interface; the chutes do the rest. The cues go on the screen.
local capsule = vessel.get_interface('KQ2-1')
local cue = oapi.create_annotation()
cue:set_pos(0.03, 0.2, 0.4, 0.4)  -- the simulator's own place for notes, clear of its time and date
cue:set_colour({r = 1, g = 0.9, b = 0.5})

local function altitude() return capsule:get_altitude(ALTMODE.GROUND) end
-- The trunk weighs 1 500 kg: the capsule is heavier than this with it on, lighter without. A script started
-- again from a saved state acts on what it finds: the two commands only while the trunk is on.
local function trunk_on() return capsule:get_mass() > 5650 end
local fresh = trunk_on()

cue:set_text('Descent: the trunk goes at 1 s (M), the chutes are armed at 2 s (L)')
if fresh then proc.wait_simtime(1) end
if fresh then capsule:send_bufferedkey(ktable.M) end  -- release the trunk
-- L toggles the arming: it is pressed in the slice that finds the trunk gone, so that no saved state falls
-- between the two commands.
while fresh and trunk_on() do proc.skip() end
if fresh then capsule:send_bufferedkey(ktable.L) end  -- arm the chutes
cue:set_text('Trunk released, chutes armed: the drogue comes out below 13.7 km')
proc.wait_le(altitude, 13700)
cue:set_text('Drogue out: the mains follow below 3 km')
proc.wait_le(altitude, 3000)
cue:set_text('Mains out: touchdown in about 7 minutes')
while not capsule:get_groundcontact() do proc.skip() end
cue:set_text('Touchdown: the mains are cut loose')
