/*
 * Stores a profile as a JSON record, reads it back and makes changed copies. Reading requires the
 * id and name, while a missing or null flag counts as false, so a record without the flags still
 * loads.
 */
#include "models/profile.h"

#include <nlohmann/json.hpp>

namespace brintle {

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
    json::requireObject(json, "a profile");
    Profile profile;
    profile.id = json::requiredText(json, "id");
    profile.name = json::requiredText(json, "name");
    profile.kids = json::optionalFlag(json, "kids");
    profile.locked = json::optionalFlag(json, "locked");
    profile.ownSettings = json::optionalFlag(json, "own");
    return profile;
}

Profile Profile::copyWith(std::optional<QString> newName, std::optional<bool> newKids, std::optional<bool> newLocked,
                          std::optional<bool> newOwnSettings) const
{
    // Only nullopt keeps the old value: passing false for a flag does clear it. The id has no
    // parameter, so a copy always stays the same profile.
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
