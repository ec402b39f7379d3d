#pragma once
// The system dictionary's built-ins: every family's procedures, true and
// false, and the marks that let the interpreter's run loop take its
// shortcuts for the commonest of them.

class TSLDictionary;

// Fills the system dictionary: every built-in procedure plus true and false.
void SLRegisterBuiltins(TSLDictionary& system);
