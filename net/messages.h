// Every text the HTTPS client hands to its callers, as whole forms (see FormatText). They are
// narrow UTF-8; the callers convert them for display and put them into their own messages.
#pragma once

namespace net_messages {

// Connecting: the server's host name.
inline constexpr char kUnknownHost[] = "No se encontró el servidor %s (revisá tu conexión a internet)";
inline constexpr char kConnectFailed[] = "No se pudo conectar con %s (revisá tu conexión o el firewall)";

// TLS set-up: the text of an mbedTLS error code.
inline constexpr char kRandomSeedFailed[] = "No se pudo iniciar el generador aleatorio (%s)";
inline constexpr char kNoTrustAnchors[] = "No se pudieron cargar los certificados raiz";
inline constexpr char kTlsConfigFailed[] = "Error de configuracion TLS (%s)";
inline constexpr char kTlsSessionFailed[] = "Error TLS (%s)";
inline constexpr char kHandshakeFailed[] = "Falló la conexión segura (%s)";

// The server's certificate failed only on its dates: the PC's clock is the likely culprit.
// Day, month and year of the PC's local date, in that order.
inline constexpr char kClockWrongFormat[] =
    "La fecha de tu PC está mal (%02d/%02d/%04d). Corregí la fecha y la hora de Windows y volvé "
    "a abrir el launcher.";
// mbedTLS's reasons, one English line each.
inline constexpr char kCertificateInvalid[] = "El certificado del servidor no es válido: %s";

// The exchange.
inline constexpr char kConnectionDropped[] = "Se cortó la conexión con el servidor";
inline constexpr char kInvalidResponse[] = "Respuesta inválida del servidor";
inline constexpr char kTransferCut[] = "Se cortó la descarga";
inline constexpr char kCancelled[] = "cancelado";

}  // namespace net_messages
