// The unit that makes a layer's precompiled header; it holds no code.
