#include "services/playback/pip.h"

namespace brintle {

QCoro::Task<bool> Pip::available()
{
    co_return false;
}

PipChanges *Pip::changes()
{
    static auto *changes = new PipChanges; // lives as long as the process, like its listeners
    return changes;
}

} // namespace brintle
