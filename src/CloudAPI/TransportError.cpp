/*
 * Maps Qt's network errors to the URL-loading codes and texts of TransportError, and defines the
 * domain names the engine's errors carry. fromNetworkError is the entry point. It drops NoError,
 * and it drops Qt's content, protocol and server errors when an HTTP status exists. Every other
 * error goes through urlErrorCode to pick a code, then through urlError to attach that code's
 * fixed English text in URLErrorDomain.
 */
#include "CloudAPI/TransportError.h"

const QString TransportError::URLErrorDomain = QStringLiteral("URLErrorDomain");
const QString TransportError::RequestValidationErrorDomain = QStringLiteral("com.nubelink.request.validation");
const QString TransportError::RequestCacheErrorDomain = QStringLiteral("com.nubelink.request.cache");
const QString TransportError::ResponseSerializationErrorDomain = QStringLiteral("com.nubelink.response.serialization");
const QString TransportError::RequestSerializationErrorDomain = QStringLiteral("com.nubelink.request.serialization");

int TransportError::urlErrorCode(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    // Several Qt errors share one code. Both timeouts become TimedOut (-1001), and the four proxy
    // connection failures become CannotConnectToHost (-1004), the same as a refused direct
    // connection.
    switch (error) {
    case E::NoError:
        return 0;
    case E::ConnectionRefusedError:
        return CannotConnectToHost;
    case E::RemoteHostClosedError:
        return NetworkConnectionLost;
    case E::HostNotFoundError:
        return CannotFindHost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return TimedOut;
    case E::OperationCanceledError:
        return Cancelled;
    case E::SslHandshakeFailedError:
        return SecureConnectionFailed;
    // No route to the destination, or no usable network at all.
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
        return NotConnectedToInternet;
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return HTTPTooManyRedirects;
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::UnknownProxyError:
        return CannotConnectToHost;
    case E::ProxyAuthenticationRequiredError:
        return UserAuthenticationRequired;
    case E::ProtocolUnknownError:
        return UnsupportedURL;
    // Catches every Qt error not listed above, including the 201-499 ones that arrive here when no
    // HTTP status is known; for example, ContentNotFoundError becomes BadServerResponse (-1011).
    default:
        // Content, protocol and server errors without an HTTP reply.
        return BadServerResponse;
    }
}

TransportError TransportError::urlError(int code)
{
    QString text;
    // The text depends only on the code. A code with no case here, such as Unknown (-1) or 0, gets
    // the generic unknown-error text.
    switch (code) {
    case Cancelled: text = QStringLiteral("cancelled"); break;
    case TimedOut: text = QStringLiteral("The request timed out."); break;
    case UnsupportedURL: text = QStringLiteral("unsupported URL"); break;
    case CannotFindHost: text = QStringLiteral("A server with the specified hostname could not be found."); break;
    case CannotConnectToHost: text = QStringLiteral("Could not connect to the server."); break;
    case NetworkConnectionLost: text = QStringLiteral("The network connection was lost."); break;
    case NotConnectedToInternet: text = QStringLiteral("The Internet connection appears to be offline."); break;
    case HTTPTooManyRedirects: text = QStringLiteral("too many HTTP redirects"); break;
    case BadServerResponse: text = QStringLiteral("The server returned a response that could not be read."); break;
    case UserAuthenticationRequired: text = QStringLiteral("The proxy requires authentication."); break;
    case SecureConnectionFailed:
        text = QStringLiteral("An SSL error has occurred and a secure connection to the server cannot be made.");
        break;
    case BadURL: text = QStringLiteral("bad URL"); break;
    default: text = QStringLiteral("An unknown error occurred."); break;
    }
    return TransportError(URLErrorDomain, code, text);
}

std::optional<TransportError> TransportError::fromNetworkError(QNetworkReply::NetworkError error, bool hasHttpStatus)
{
    if (error == QNetworkReply::NoError)
        return std::nullopt;
    const int raw = int(error);
    // Qt numbers its content, protocol and server errors 201 to 499, and a reply with a status is
    // judged by that status instead. Example: ContentNotFoundError (203) with hasHttpStatus gives
    // nothing, and without it gives BadServerResponse. ConnectionRefusedError (1) gives
    // CannotConnectToHost either way.
    if (hasHttpStatus && raw >= 201 && raw <= 499)
        return std::nullopt;
    return urlError(urlErrorCode(error));
}
