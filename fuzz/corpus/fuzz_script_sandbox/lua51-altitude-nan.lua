local v = vessel.get_focusinterface() print(v:get_altitude(0/0), v:get_altitude(1e300)) getmetatable(v).__gc = print
