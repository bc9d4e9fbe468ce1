// Span fillers for 32-bit targets.
