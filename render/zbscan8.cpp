// Span fillers for 8-bit targets.
