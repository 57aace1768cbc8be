/*
 * Reaches the ledger only through user.hpp, without including its headers.
 */
#include <cstdio>

#include "user.hpp"

int main() {
  std::printf("%s\n%s\n", ledgerVersion().c_str(), aliceAfterABus().c_str());
}
