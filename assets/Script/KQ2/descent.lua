-- Descent: the crew's two commands before entry interface; the chutes do the rest.
local capsule = vessel.get_interface('KQ2-1')

proc.wait_simtime(1)
capsule:send_bufferedkey(ktable.M)  -- release the trunk
proc.wait_simtime(2)
capsule:send_bufferedkey(ktable.L)  -- arm the chutes
print('trunk released and chutes armed: entry interface in about 3 minutes')
