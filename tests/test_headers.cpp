// the translation unit that builds the test code's precompiled headers (GoogleTest and the standard library)
