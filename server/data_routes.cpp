// The data calls: fetch every item of the account, and put one.
#include "sync_server_impl.h"

namespace brintle::syncserver {

namespace {

// An item without a value is sent as null, which is also what put() accepts for one.
nlohmann::json valueJson(const std::optional<std::string> &value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A whole number of 0 or more.
std::optional<std::int64_t> revisionMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    // The parser stores whole numbers without a minus sign as unsigned, so a revision read from a
    // request normally takes this branch. Anything above INT64_MAX gives nothing instead of
    // turning negative in the cast.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)
            ? std::nullopt
            : std::optional<std::int64_t>(static_cast<std::int64_t>(it->get<std::uint64_t>()));
    // Covers signed values and refuses those below 0. A number such as 2.0 is a float and passes
    // neither check.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return it->get<std::int64_t>();
    return std::nullopt;
}

} // namespace

void SyncServer::Impl::fetch(const httplib::Request &req, httplib::Response &res)
{
    const auto caller = authenticate(req, res);
    if (!caller)
        return;
    // Starts as an object so that an account without items gets {} and not null.
    nlohmann::json items = nlohmann::json::object();
    // Filled in by store.items(), so it can be read only after that call.
    StoreMark mark;
    for (auto &item : store.items(caller->account.id, mark)) {
        nlohmann::json value = item.value ? nlohmann::json(std::move(*item.value)) : nlohmann::json(nullptr);
        items[std::move(item.key)] = {{"value", std::move(value)}, {"rev", item.rev}};
    }
    sendJson(res, 200, {{"items", std::move(items)}, {"store", mark.store}, {"revision", mark.revision}});
}

void SyncServer::Impl::put(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader,
                           const std::string &key)
{
    const auto caller = authenticate(req, res);
    if (!caller) {
        discardBody(req, res, reader);
        return;
    }
    // The key is checked before the body is parsed. On a bad key the body is still discarded
    // first, and then the error is sent.
    if (key.empty() || key.size() > opt.limits.keyBytes || !isPrintableUtf8(key)) {
        discardBody(req, res, reader);
        sendError(res, 400,
                  "A key has 1 to " + std::to_string(opt.limits.keyBytes)
                      + " bytes of UTF-8 text without control characters.");
        return;
    }
    auto object = readObject(req, res, reader, opt.limits.putBodyBytes());
    if (!object)
        return;
    const auto value = object->find("value");
    const auto base = revisionMember(*object, "base");
    // The end check has to come first, since the iterator may not be followed otherwise. A null
    // value is allowed, but a missing one is an error.
    if (value == object->end() || !(value->is_string() || value->is_null()) || !base) {
        sendError(res, 400, R"(A put needs "value" (text or null) and "base" (a revision of 0 or more).)");
        return;
    }
    std::optional<std::string> text;
    if (value->is_string()) {
        if (value->get_ref<const std::string &>().size() > opt.limits.valueBytes) {
            sendError(res, 413,
                      "The value is larger than the server keeps for one key ("
                          + std::to_string(opt.limits.valueBytes >> 20) + " MiB).");
            return;
        }
        // Moved, not copied, as values can be large; the parsed object is not read again after
        // this. For a null value text stays empty.
        text = std::move(value->get_ref<std::string &>());
    }
    // The base is the revision the client last saw, and the store compares and writes in this one
    // call. Reading the revision here first would let another put slip in between.
    const PutResult result = store.put(caller->account.id, key, text, *base, opt.limits);
    switch (result.outcome) {
    case PutOutcome::stored:
        sendJson(res, 200, {{"rev", result.rev}, {"store", result.mark.store}, {"revision", result.mark.revision}});
        return;
    case PutOutcome::conflict:
        // The reply carries the server's current value and revision, so the client can merge and
        // try again with that revision as its base without fetching everything.
        sendJson(res, 409,
                 {{"error", "The value changed on the server since it was read."},
                  {"value", valueJson(result.value)},
                  {"rev", result.rev},
                  {"store", result.mark.store},
                  {"revision", result.mark.revision}});
        return;
    case PutOutcome::tooManyKeys:
        sendError(res, 413,
                  "The account holds as many keys as the server allows (" + std::to_string(opt.limits.keysPerAccount)
                      + ").");
        return;
    case PutOutcome::tooMuchData:
        sendError(res, 413,
                  "The account holds as much data as the server allows ("
                      + std::to_string(opt.limits.bytesPerAccount >> 20) + " MiB).");
        return;
    }
}

} // namespace brintle::syncserver
