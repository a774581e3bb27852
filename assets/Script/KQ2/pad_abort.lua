-- Pad abort: one key, and the capsule does the rest by itself.
local capsule = vessel.get_interface('KQ2-1')

proc.wait_simtime(2)
capsule:send_bufferedkey(ktable.A)  -- abort: free of the launcher, abort engines, trunk, chutes armed
print('abort')
