-- Rendezvous: the docking ring takes the target's port, then draws the two vessels together.
local capsule = vessel.get_interface('KQ2-1')

proc.wait_simtime(1)
capsule:send_bufferedkey(ktable.B)  -- open the nose cone (10 s)
proc.wait_simtime(2)
capsule:send_bufferedkey(ktable.V)  -- extend the docking ring; it moves out with the opening cone
print('nose cone opening, docking ring extending: capture in about 25 s')

proc.wait_simtime(40)
capsule:send_bufferedkey(ktable.V)  -- retract the ring: it draws the target in (10 s)
print('docking ring retracting for the hard dock')

proc.wait_simtime(65)
print('undock now (Ctrl+D)')
proc.wait_simtime(90)
