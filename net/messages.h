// Every text the HTTPS client hands to its callers. They are narrow UTF-8; the callers convert
// them for display and put their own lead-in before them.
#pragma once

namespace net_messages {

// Connecting. The host follows the lead-in; the hint follows the host.
inline constexpr char kUnknownHostLead[] = "No se encontró el servidor ";
inline constexpr char kUnknownHostHint[] = " (revisá tu conexión a internet)";
inline constexpr char kConnectFailedLead[] = "No se pudo conectar con ";
inline constexpr char kConnectFailedHint[] = " (revisá tu conexión o el firewall)";

// TLS set-up. The text of an mbedTLS error code goes inside the parentheses.
inline constexpr char kRandomSeedFailed[] = "No se pudo iniciar el generador aleatorio (";
inline constexpr char kNoTrustAnchors[] = "No se pudieron cargar los certificados raiz";
inline constexpr char kTlsConfigFailed[] = "Error de configuracion TLS (";
inline constexpr char kTlsSessionFailed[] = "Error TLS (";
inline constexpr char kHandshakeFailed[] = "Falló la conexión segura (";
inline constexpr char kCodeTextEnd[] = ")";

// The server's certificate failed only on its dates: the PC's clock is the likely culprit.
// Day, month and year of the PC's local date, in that order.
inline constexpr char kClockWrongFormat[] =
    "La fecha de tu PC está mal (%02d/%02d/%04d). Corregí la fecha y la hora de Windows y volvé "
    "a abrir el launcher.";
// Followed by mbedTLS's reasons, one English line each.
inline constexpr char kCertificateInvalid[] = "El certificado del servidor no es válido: ";

// The exchange.
inline constexpr char kConnectionDropped[] = "Se cortó la conexión con el servidor";
inline constexpr char kInvalidResponse[] = "Respuesta inválida del servidor";
inline constexpr char kTransferCut[] = "Se cortó la descarga";
inline constexpr char kCancelled[] = "cancelado";

}  // namespace net_messages
