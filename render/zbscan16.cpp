// Span fillers for 16-bit targets.
