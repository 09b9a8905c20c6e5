// Game code lives in the subsystem folders; this unit keeps the library non-empty until they exist.
