namespace game { void registerGameTypes(); void registerGameTypes() {} }
