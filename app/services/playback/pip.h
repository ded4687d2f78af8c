#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace brintle {

// Broadcasts the platform entering (true) and leaving (false) picture-in-picture.
class PipChanges : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void changed(bool entered);

private:
    friend class Pip;
    PipChanges() = default;
};

// Picture-in-picture as the players ask for it. This desktop never offers it: available()
// answers false and changes() never emits.
class Pip
{
public:
    Pip() = delete;

    [[nodiscard]] static QCoro::Task<bool> available();
    // One broadcaster for the process, made on first use.
    [[nodiscard]] static PipChanges *changes();
};

} // namespace brintle
