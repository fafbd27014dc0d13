/*
 * Maps the engine's error codes to short French reasons in one switch and joins the reason to a
 * text that carries the number for every code.
 */
#include "stream_error.h"

#include "audio/audio_api.h"

namespace {

QString Reason(int code) {
    switch (code) {
    case AUDIO_ERROR_TIMEOUT:
        return QStringLiteral("la station ne répond pas");
    case AUDIO_ERROR_OPEN:
        return QStringLiteral("station injoignable, connexion refusée ou adresse introuvable");
    case AUDIO_ERROR_FORMAT:
        return QStringLiteral("le flux de la station est illisible");
    case AUDIO_ERROR_MEMORY:
        return QStringLiteral("mémoire insuffisante");
    case AUDIO_ERROR_NOT_INIT:
    case AUDIO_ERROR_DEVICE:
        return QStringLiteral("sortie audio indisponible");
    case AUDIO_ERROR_PARAMETER:
        return QStringLiteral("adresse du flux invalide");
    default:
        // No reason for other codes: StreamErrorText then leaves out the brackets and shows the
        // number alone.
        return {};
    }
}

}  // namespace

QString StreamErrorText(int code) {
    const QString text = QStringLiteral("Erreur Flux : %1").arg(code);
    const QString reason = Reason(code);
    return reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + QLatin1Char(')');
}
