#pragma once

// The error an HTTP request failed with, for tests of the HTTP client. Header-only: it reads
// the client's types, which the tests that include it link.

#include "services/net/http_client.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <utility>

namespace brintle::test {

// The error the request failed with. An answer fails the test; a transfer error without a
// message stands in for the error it did not give.
inline HttpError failureOf(const HttpClient &client, HttpRequest request, HttpCancel cancel = {})
{
    try {
        const HttpResponse response = awaitTask(client.send(std::move(request), std::move(cancel)));
        ADD_FAILURE() << "expected a failure, got status " << response.status;
    } catch (const HttpError &error) {
        return error;
    }
    return {HttpErrorKind::transfer, {}};
}

} // namespace brintle::test
