// Span fillers for 24-bit targets.
