#pragma once
// The event log's format and its writer live in media/, where the local log
// page reads the same file; this name stays for the code that still includes
// it from here.
#include "media/EventLog.h"
