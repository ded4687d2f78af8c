#include "boot.h"

#include "engine/ui_engine.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/perf_log.h"
#include "services/voice/voice_input.h"
#include "widgets/voice_search.h"

#include <QTimer>
#include <QUrl>

// The one symbol the host resolves. Queues the start and answers 0: the boot runs in the
// host's event loop, and a failed boot shows the start-up error screen instead of ending.
extern "C" Q_DECL_EXPORT int brintle_app_main(brintle::UiEngine *engine)
{
    if (!engine)
        return 1;
    brintle::PerfLog::start();
    brintle::BootOptions options;
    // Tests of the program set how long closing the window waits for its last sync, and how long
    // the sync client waits for an answer.
    bool given = false;
    const int closeLimit = qEnvironmentVariableIntValue("BRINTLE_SYNC_CLOSE_LIMIT_MS", &given);
    if (given && closeLimit >= 0)
        options.sync.closeLimit = std::chrono::milliseconds(closeLimit);
    const int answerLimit = qEnvironmentVariableIntValue("BRINTLE_SYNC_ANSWER_LIMIT_MS", &given);
    if (given && answerLimit > 0)
        options.sync.api.answerLimit = std::chrono::milliseconds(answerLimit);
    // Tests of the program point the metadata service at a stand-in; only one on this computer,
    // so the user's key never goes anywhere else.
    const QUrl metadata(qEnvironmentVariable("BRINTLE_METADATA_HOST"));
    if (metadata.isValid() && metadata.scheme() == QStringLiteral("http") && metadata.path().isEmpty()
        && (metadata.host() == QStringLiteral("127.0.0.1") || metadata.host() == QStringLiteral("localhost")))
        options.metadataHost = metadata.toString();
    // Tests and screenshots of the program speak through a WAV file, heard at a microphone's pace,
    // where the machine has no microphone.
    const QString voiceWav = qEnvironmentVariable("BRINTLE_VOICE_WAV");
    if (!voiceWav.isEmpty()) {
        brintle::makeVoiceInput = [voiceWav] {
            brintle::SpeechVoiceInput::Options voice;
            voice.feed = [voiceWav] {
                return std::unique_ptr<brintle::AudioFeed>(std::make_unique<brintle::WavFeed>(voiceWav, 100, true));
            };
            return std::unique_ptr<brintle::VoiceInput>(std::make_unique<brintle::SpeechVoiceInput>(voice));
        };
    }
    auto *boot = new brintle::Boot(engine, std::move(options), engine);
    QTimer::singleShot(0, boot, [boot] { brintle::detach(boot->start(), QStringLiteral("start-up")); });
    return 0;
}
