// Keeps the library non-empty while its windows are written.
