/*
 * Turns playback settings into engine property writes, sent one after another because a set is
 * awaited before the next begins. Writers come in two kinds: those going through trySet swallow an
 * exception and carry on, while those awaiting setProperty directly pass it to their caller.
 * Shader sources take a detour through files on disk, since the engine is handed paths, and
 * readChapters goes the other way, from engine value to parsed list. The null check happens once
 * at the start, so the player must stay alive until the task has finished.
 */
#include "services/playback/mpv_props_io.h"

#include "services/playback/mpv_engine.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace brintle {

namespace {

// A function-local static returned by reference, so the test setter and shaderFolder() share one
// string that is built on first use. No lock guards it.
QString &shaderFolderOverride()
{
    static QString folder;
    return folder;
}

// Best-effort writers go on past one failing set.
QCoro::Task<> trySet(MpvEngine *player, const QString &name, const QVariant &value)
{
    // setProperty reports a disposed engine by an exception (PlayerDisposed); catching it here
    // lets the remaining sets of a group be tried.
    try {
        co_await player->setProperty(name, value);
    } catch (const std::exception &) {}
}

} // namespace

QString shaderFolder()
{
    if (!shaderFolderOverride().isEmpty())
        return shaderFolderOverride();
    // Per user and private, unlike the shared temporary folder another account could write to.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/brintle_shaders");
}

// Passing an empty string goes back to the cache folder, because shaderFolder() ignores an empty
// override.
void setShaderFolderForTesting(const QString &folder)
{
    shaderFolderOverride() = folder;
}

QString shaderFileName(const QString &id)
{
    // Works on a copy, one UTF-16 unit at a time, so dots and slashes cannot lead out of the
    // folder: "../a b" becomes "___a_b.glsl". A character stored as two units gives two
    // underscores.
    QString name = id;
    for (QChar &c : name) {
        const ushort u = c.unicode();
        const bool keep =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return name + QStringLiteral(".glsl");
}

QCoro::Task<> applySubtitleStyle(MpvEngine *player, SubtitleStyle style)
{
    if (!player)
        co_return;
    // Eight hex digits with leading zeros, alpha first: 0xAA000000 gives "#AA000000" and 0 gives
    // "#00000000", a fully transparent back colour. Without the padding the alpha digits would be
    // lost for small values.
    auto argb = [](quint32 value) { return QStringLiteral("#%1").arg(value, 8, 16, QLatin1Char('0')).toUpper(); };
    co_await trySet(player, QStringLiteral("sub-color"), argb(static_cast<quint32>(style.color)));
    co_await trySet(player, QStringLiteral("sub-back-color"), argb(style.background ? 0xAA000000U : 0U));
    co_await trySet(player, QStringLiteral("sub-font-size"), style.size);
    co_await trySet(player, QStringLiteral("sub-bold"), style.bold);
    co_await trySet(player, QStringLiteral("sub-margin-x"), 24);
    // The cast drops the fraction, so 48.9 is sent as 48.
    co_await trySet(player, QStringLiteral("sub-margin-y"), static_cast<int>(style.bottom));
    co_await trySet(player, QStringLiteral("sub-align-x"), QStringLiteral("center"));
}

QCoro::Task<> applyPreview(MpvEngine *player)
{
    if (!player)
        co_return;
    // Picks the HLS variant with the lowest bitrate and asks for six seconds of read-ahead.
    co_await player->setProperty(QStringLiteral("hls-bitrate"), QStringLiteral("min"));
    co_await player->setProperty(QStringLiteral("cache"), QStringLiteral("yes"));
    co_await player->setProperty(QStringLiteral("cache-secs"), QStringLiteral("6"));
}

QCoro::Task<> applyBuffer(MpvEngine *player, int seconds)
{
    if (!player)
        co_return;
    co_await player->setProperty(QStringLiteral("cache"), QStringLiteral("yes"));
    co_await player->setProperty(QStringLiteral("cache-secs"), QString::number(seconds));
}

QCoro::Task<> allowRewind(MpvEngine *player, int mebibytes)
{
    if (!player)
        co_return;
    // Widened before multiplying: 2048 MiB is 2147483648 bytes, one more than a 32-bit int can
    // hold.
    co_await player->setProperty(QStringLiteral("demuxer-max-back-bytes"),
                                 QString::number(static_cast<qint64>(mebibytes) * 1048576));
}

QCoro::Task<> applyFastStart(MpvEngine *player, bool on)
{
    if (!player)
        co_return;
    // Both states write all three properties, so switching off replaces what an earlier call with
    // on had set. On probes a tenth of the data and starts without first filling the cache.
    co_await trySet(player, QStringLiteral("demuxer-lavf-probesize"),
                    on ? QStringLiteral("500000") : QStringLiteral("5000000"));
    co_await trySet(player, QStringLiteral("demuxer-lavf-analyzeduration"),
                    on ? QStringLiteral("1") : QStringLiteral("0"));
    co_await trySet(player, QStringLiteral("cache-pause-initial"), on ? QStringLiteral("no") : QStringLiteral("yes"));
}

QCoro::Task<> applyPlaybackPrefs(MpvEngine *player, const QString &audioLanguage, const QString &subtitleLanguage,
                                 bool subtitlesOn, const QString &userAgent)
{
    if (!player)
        co_return;
    // An empty language writes nothing and leaves the engine's present value. The strings are
    // references read after earlier awaits, so the caller keeps them alive until the task ends.
    if (!audioLanguage.isEmpty())
        co_await trySet(player, QStringLiteral("alang"), audioLanguage);
    if (!subtitleLanguage.isEmpty())
        co_await trySet(player, QStringLiteral("slang"), subtitleLanguage);
    // Written only to switch subtitles off; with subtitlesOn true the engine's track choice is
    // left as it is.
    if (!subtitlesOn)
        co_await trySet(player, QStringLiteral("sid"), QStringLiteral("no"));
    // The agent arrives by sync and backups too; one holding a line break would let a stored
    // text add headers of its own to every stream request, so the engine keeps its default.
    if (!userAgent.isEmpty() && MpvEngine::isSafeHeaderValue(userAgent))
        co_await trySet(player, QStringLiteral("user-agent"), userAgent);
}

QCoro::Task<> applyShaders(MpvEngine *player, const QList<QPair<QString, QString>> &shaders)
{
    if (!player)
        co_return;
    if (shaders.isEmpty()) {
        // An empty text would leave one empty path in the engine's list; an empty list clears it.
        co_await player->setProperty(QStringLiteral("glsl-shaders"), QStringList());
        co_return;
    }
    const QString folder = shaderFolder();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("The shader folder could not be created.");
    // mkpath also succeeds for a folder that already exists, so the owner-only rights are applied
    // on every run that writes shaders.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList paths;
    for (const auto &[id, source] : shaders) {
        const QString path = folder + QLatin1Char('/') + shaderFileName(id);
        // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file
        // of that name whole. The throw also comes before the property set, leaving the engine's
        // list unchanged.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0 || !file.commit())
            throw std::runtime_error("A shader file could not be written.");
        paths.append(path);
    }
    co_await player->setProperty(QStringLiteral("glsl-shaders"), paths);
}

QCoro::Task<QList<Chapter>> readChapters(MpvEngine *player)
{
    if (!player)
        co_return QList<Chapter>();
    try {
        const QVariant list = co_await player->getProperty(QStringLiteral("chapter-list"));
        if (!list.isValid())
            co_return QList<Chapter>();
        // parseChapters takes JSON text, so the engine's variant tree is serialised first.
        co_return parseChapters(QString::fromUtf8(QJsonDocument::fromVariant(list).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &) {
        co_return QList<Chapter>();
    }
}

} // namespace brintle
