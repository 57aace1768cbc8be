#pragma once

#include <string>

// A library of the consumer's own, with the ledger inside it.
std::string ledgerVersion();
std::string aliceAfterABus();
