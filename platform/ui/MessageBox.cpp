#include "MessageBox.h"

#include <cstdio>

namespace velk {
namespace {

class ConsoleMessageBox final : public MessageBoxService {
public:
    int show(QWidget*, const std::string& text, const std::string& caption,
             unsigned style) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return (style & MB_YESNO) ? IDNO : IDOK;
    }
};

ConsoleMessageBox g_console;
MessageBoxService* g_service = &g_console;
thread_local MessageBoxService* t_threadService = nullptr;

} // namespace

void setMessageBoxService(MessageBoxService* service)
{
    g_service = service ? service : &g_console;
}

MessageBoxService& messageBoxService()
{
    return *g_service;
}

void setThreadMessageBoxService(MessageBoxService* service)
{
    t_threadService = service;
}

int showMessage(QWidget* owner, const std::string& text, const std::string& caption,
                unsigned style)
{
    MessageBoxService& service = t_threadService ? *t_threadService : *g_service;
    return service.show(owner, text, caption, style);
}

} // namespace velk
