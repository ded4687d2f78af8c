#include "state/playback_plan.h"

#include "state/settings_state.h"

namespace brintle {

OpenPlan planOpen(const SettingsState &settings, PlaybackView view, bool live,
                  const std::optional<PlayChoices> &choices)
{
    const PlayChoices chosen = choices.value_or(PlayChoices{});
    OpenPlan plan;
    plan.live = live;
    plan.bufferSecs = settings.bufferSecs();
    plan.rewindMiB = settings.isTv() ? 24 : 48;
    plan.fastStart = settings.fastStart();
    plan.audioLang = chosen.audioLang.value_or(settings.audioLang());
    plan.subLang = chosen.subLang.value_or(settings.subLang());
    plan.subsOn = chosen.subsOn.value_or(settings.subsOn());
    plan.userAgent = settings.userAgent();
    plan.speed = chosen.speed.value_or(settings.speed());
    if (view == PlaybackView::player) {
        plan.subtitleStyle = SubtitleStyle{settings.subColor(), settings.subBackground(), settings.subSize(),
                                           settings.subBold(), settings.subBottom()};
        plan.shaders = activeShaders(settings);
        plan.marks = true;
    }
    return plan;
}

QList<QPair<QString, QString>> activeShaders(const SettingsState &settings)
{
    QList<QPair<QString, QString>> shaders;
    for (const ShaderDef &shader : settings.activeShaders())
        shaders.append({shader.id, shader.src});
    return shaders;
}

MpvEngineConfig sessionEngineConfig(const SettingsState *settings, PlaybackView view)
{
    MpvEngineConfig config;
    config.logLevel = view == PlaybackView::mini ? QStringLiteral("error") : QStringLiteral("warn");
    config.bufferBytes = (settings && settings->isTv()) ? qint64(16777216) : qint64(33554432);
    config.hardwareDecoding = !settings || settings->decoder() != QLatin1String("software");
    return config;
}

MpvEngineConfig previewEngineConfig()
{
    MpvEngineConfig config;
    config.logLevel = QStringLiteral("error");
    config.bufferBytes = qint64(4194304);
    config.hardwareDecoding = true;
    return config;
}

} // namespace brintle
