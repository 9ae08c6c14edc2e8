// A map of texts to texts that keeps at most a given number of entries: past the limit, the
// entry that was used least recently goes. The message formatter's caches live as long as a
// poll, and a poll of many sources, event ids and insertion strings must not grow without end.
#pragma once

#include <QHash>
#include <QString>

#include <list>
#include <optional>
#include <utility>

class CTextCache
{
public:
    explicit CTextCache(qsizetype nLimit) : m_nLimit(nLimit < 1 ? 1 : nLimit) {}

    // The text kept for the key, which counts as used now.
    std::optional<QString> Lookup(const QString& strKey)
    {
        const auto it = m_index.constFind(strKey);
        if (it == m_index.constEnd())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, *it);
        return (*it)->second;
    }

    void Insert(const QString& strKey, const QString& strValue)
    {
        if (const auto it = m_index.constFind(strKey); it != m_index.constEnd()) {
            (*it)->second = strValue;
            m_entries.splice(m_entries.begin(), m_entries, *it);
            return;
        }
        m_entries.emplace_front(strKey, strValue);
        m_index.insert(strKey, m_entries.begin());
        if (m_entries.size() > static_cast<size_t>(m_nLimit)) {
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
    }

    bool Contains(const QString& strKey) const { return m_index.contains(strKey); }
    qsizetype Size() const { return m_index.size(); }
    qsizetype Limit() const { return m_nLimit; }
    void Clear()
    {
        m_index.clear();
        m_entries.clear();
    }

private:
    using Entries = std::list<std::pair<QString, QString>>;

    qsizetype m_nLimit;
    Entries m_entries; // most recently used first
    QHash<QString, Entries::iterator> m_index;
};
