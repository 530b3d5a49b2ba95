/*
 * Builds the lookup from guide references to catalogue channels and decides when it has to be
 * rebuilt. A refresh hashes the channel list and stops when the hash is the stored one and the map
 * holds something. Otherwise it fills the channels and guide ids, letting the name's grade settle
 * who owns a shared id, and makes the names last, from the final owners.
 */
#include "services/guide/guide_index_map.h"

#include "platform/ecma_regex.h"

#include <QRegularExpression>

namespace {

constexpr quint64 kFnvOffset = 0xcbf29ce484222325ull;
constexpr quint64 kFnvPrime = 0x100000001b3ull;

void mix(quint64 &hash, QStringView text)
{
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= kFnvPrime;
    }
    // A unit no text holds ends every field, so "ab"+"c" and "a"+"bc" differ.
    hash ^= 0x10000u;
    hash *= kFnvPrime;
}

} // namespace

QString GuideChannelMap::keyReference(const MediaItem &channel)
{
    return QStringLiteral("key:") + channel.key();
}

std::optional<QString> GuideChannelMap::guideReference(const MediaItem &channel)
{
    const std::optional<QString> id = channel.epgChannelId();
    if (!id || id->isEmpty())
        return std::nullopt;
    return id->toLower();
}

int GuideChannelMap::qualityGrade(const QString &name)
{
    static const QRegularExpression hd = Ecma::regex(uR"(\bhd\b)");
    static const QRegularExpression uhd = Ecma::regex(uR"(\b(4k|uhd)\b)");
    static const QRegularExpression sd = Ecma::regex(uR"(\bsd\b)");
    const QString lower = name.toLower();
    // The order of the tests decides: "News 4K HD" gives 2 because HD is tried before 4K, while
    // "News UHD" gives 1, as \bhd\b finds no word start inside "uhd".
    if (lower.contains(u"fhd") || lower.contains(u"1080"))
        return 3;
    if (hd.match(lower).hasMatch())
        return 2;
    if (uhd.match(lower).hasMatch())
        return 1;
    if (sd.match(lower).hasMatch())
        return 0;
    return 1;
}

quint64 GuideChannelMap::signatureOf(const QList<MediaItem> &channels)
{
    if (channels.isEmpty())
        return 0;
    quint64 hash = kFnvOffset ^ quint64(channels.size());
    for (const MediaItem &channel : channels) {
        mix(hash, channel.key());
        mix(hash, channel.epgChannelId().value_or(QString()));
        mix(hash, channel.name());
    }
    // Zero is kept for the empty list and the cleared map.
    return hash == 0 ? 1 : hash;
}

bool GuideChannelMap::refresh(const QList<MediaItem> &channels)
{
    const quint64 signature = signatureOf(channels);
    // An empty list has the signature of a cleared map, so it goes through the rebuild each time
    // and returns true.
    if (signature == m_signature && !m_channels.isEmpty())
        return false;
    m_signature = signature;
    m_channels.clear();
    m_names.clear();
    m_guideIds.clear();
    m_channels.reserve(channels.size() * 2);
    m_guideIds.reserve(channels.size());
    for (const MediaItem &channel : channels) {
        m_channels.insert(keyReference(channel), channel);
        const std::optional<QString> id = guideReference(channel);
        if (!id)
            continue;
        // With "News SD" held (0), "News HD" (2) takes the id over; a later channel of grade 2
        // does not, since the grade must be higher.
        const auto it = m_channels.find(*id);
        if (it == m_channels.end()) {
            m_channels.insert(*id, channel);
            if (!id->startsWith(u"key:"))
                m_guideIds.insert(*id);
        } else if (qualityGrade(channel.name()) > qualityGrade(it->name())) {
            *it = channel;
        }
    }
    m_names.reserve(m_channels.size());
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
        m_names.insert(it.key(), it->name());
    return true;
}

void GuideChannelMap::clear()
{
    m_channels.clear();
    m_names.clear();
    m_guideIds.clear();
    m_signature = 0;
}
