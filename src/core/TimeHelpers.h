#pragma once
// The time helpers live in media/ so that every folder can use them; this
// name stays for the code that still includes it from here.
#include "media/TimeHelpers.h"
