#pragma once

// A voice input the test speaks through (header-only): put in place of the offline recogniser
// through makeVoiceInput, it hands the dialog's callbacks to the test and counts its stops and
// cancels.

#include "services/voice/voice_input.h"

#include <memory>
#include <optional>

namespace brintle::test {

// What the test says through the input, and what the dialog asked of it.
struct Script {
    bool starts = true;
    std::optional<QString> errorOnStart;
    VoiceInput::OnError onError;
    VoiceInput::OnResult onResult;
    QStringList phrases;
    int stops = 0;
    int cancels = 0;

    void say(const QString &words, bool final) const { onResult(words, final); }
};

class ScriptedInput : public VoiceInput
{
public:
    explicit ScriptedInput(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    void setNames(NameSource names) override { m_script->phrases = names ? names() : QStringList(); }
    QCoro::Task<bool> start(OnError onError, OnResult onResult) override
    {
        m_script->onError = std::move(onError);
        m_script->onResult = std::move(onResult);
        if (m_script->errorOnStart)
            m_script->onError(*m_script->errorOnStart);
        co_return m_script->starts;
    }
    QCoro::Task<> stop() override
    {
        ++m_script->stops;
        co_return;
    }
    QCoro::Task<> cancel() override
    {
        ++m_script->cancels;
        co_return;
    }

private:
    std::shared_ptr<Script> m_script;
};

} // namespace brintle::test
