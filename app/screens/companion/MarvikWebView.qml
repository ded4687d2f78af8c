import QtQuick
import QtWebEngine
import Brintle

// The companion page's web view. The only file that imports the web engine: MarvikScreen loads it
// by its file once there is an address, so the engine's library stays out of the process until a
// page is shown. Its model (set by MarvikModel when the view is handed to it) decides where every
// navigation goes. The page gets nothing more: permissions, pickers, downloads and protocol
// handlers are refused, certificate errors stay errors, and no web channel is ever set.
WebEngineView {
    id: view

    property MarvikModel model

    focus: true
    backgroundColor: "#0B0B0F"
    settings.javascriptEnabled: true
    // Qt's default hands a clicked unknown scheme to the desktop; the model alone decides.
    settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes

    onNavigationRequested: request => {
        if (!view.model || !view.model.navigate(request.url, request.isMainFrame))
            request.reject();
    }
    onNewWindowRequested: request => {
        if (view.model)
            view.model.newWindow(request.requestedUrl);
    }
    onLoadingChanged: info => {
        if (!view.model)
            return;
        switch (info.status) {
        case WebEngineView.LoadStartedStatus:
            view.model.pageStarted(view);
            break;
        case WebEngineView.LoadFailedStatus:
            view.model.loadFailed(view);
            break;
        default:
            view.model.pageFinished(view);
        }
    }
    // The engine's back list may change after it reports a page finished.
    onUrlChanged: view.model?.historyMoved(view)
    onTitleChanged: view.model?.historyMoved(view)
    onLoadProgressChanged: view.model?.historyMoved(view)
    onFeaturePermissionRequested: (securityOrigin, feature) => view.grantFeaturePermission(securityOrigin, feature, false)
    onFileDialogRequested: request => {
        request.accepted = true;
        request.dialogReject();
    }
    onRegisterProtocolHandlerRequested: request => request.reject()
    onCertificateError: error => error.rejectCertificate()

    Connections {
        target: view.profile
        function onDownloadRequested(download) {
            download.cancel();
        }
    }
}
