string.find(string.rep("a", 2e5), string.rep("a?", 2e5))
