#include "models/profile.h"

namespace brintle {

namespace {

bool flag(const Json &json, const char *name)
{
    auto it = json.find(name);
    if (it == json.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw RecordError(std::string("\"") + name + "\" must be a boolean or null");
    return it->get<bool>();
}

QString text(const Json &json, const char *name)
{
    auto it = json.find(name);
    if (it == json.end() || !it->is_string())
        throw RecordError(std::string("\"") + name + "\" must be a text");
    return qstr(it->get_ref<const std::string &>());
}

} // namespace

Json Profile::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    json["kids"] = kids;
    json["locked"] = locked;
    json["own"] = ownSettings;
    return json;
}

Profile Profile::fromJson(const Json &json)
{
    if (!json.is_object())
        throw RecordError("a profile must be a JSON object");
    Profile profile;
    profile.id = text(json, "id");
    profile.name = text(json, "name");
    profile.kids = flag(json, "kids");
    profile.locked = flag(json, "locked");
    profile.ownSettings = flag(json, "own");
    return profile;
}

Profile Profile::copyWith(std::optional<QString> newName, std::optional<bool> newKids, std::optional<bool> newLocked,
                          std::optional<bool> newOwnSettings) const
{
    Profile copy = *this;
    if (newName)
        copy.name = std::move(*newName);
    if (newKids)
        copy.kids = *newKids;
    if (newLocked)
        copy.locked = *newLocked;
    if (newOwnSettings)
        copy.ownSettings = *newOwnSettings;
    return copy;
}

} // namespace brintle
