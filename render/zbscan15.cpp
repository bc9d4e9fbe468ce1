// Span fillers for 15-bit targets.
