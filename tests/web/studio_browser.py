"""The browser of the studio's tests: testkit's headless Chromium, which
also answers the page's dialogs (the question a page with unsaved edits
asks before it is left) and keeps what they said."""

import json

from testkit.browser import Browser


class StudioBrowser(Browser):
    def __enter__(self):
        self.dialogs = []
        return super().__enter__()

    def call(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method,
                                 "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if message.get("method") == "Page.javascriptDialogOpening":
                self.dialogs.append(message["params"]["type"])
                self.next_id += 1
                self.ws.send(json.dumps({
                    "id": self.next_id, "method": "Page.handleJavaScriptDialog",
                    "params": {"accept": True}}))
            self.events.append(message)
