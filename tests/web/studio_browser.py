"""The browser of the studio's tests: testkit's headless Chromium, which
also answers the page's dialogs (the question a page with unsaved edits
asks before it is left) and keeps what they said."""

import json

from testkit.browser import Browser


class StudioBrowser(Browser):
    def __enter__(self):
        self.dialogs = []
        return super().__enter__()

    def on_event(self, message):
        if message.get("method") != "Page.javascriptDialogOpening":
            return
        # Answered without waiting: the reply comes as one more message.
        self.dialogs.append(message["params"]["type"])
        self.next_id += 1
        self.ws.send(json.dumps({
            "id": self.next_id, "method": "Page.handleJavaScriptDialog",
            "params": {"accept": True}}))
