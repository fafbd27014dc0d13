#include "announce.h"

namespace tk {

void Announce(const QString &) {}

}  // namespace tk
