/*
 * Defines the storage for the interface's language code, zero until start-up picks one.
 */
#include "shell/lang.h"

int LangID = 0;
