#pragma once
// The host's DBI command names (DBI_COMMIT, DBI_CONNECT...).

// Returns the name of `code`, or "" when it has none.
const char* DbiNameOf(int code);

// Returns the code of a DBI command name (any case, trailing blanks of the
// name not needed), or 0 when no command has that name.
int DbiCodeOf(const char* name);
