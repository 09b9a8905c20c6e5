// physics
