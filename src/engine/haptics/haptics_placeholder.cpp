// haptics
