#pragma once

// The two context-menu handlers driven as a host drives them: VelkMenu.so loaded
// with dlopen, objects made through its class objects, a real data object holding
// the selection. The module takes this program's scripted services through the
// exported host hook (see HostHook.cpp).
#include "LoadedModule.h"
#include "tests/keys/forms/ModalDriver.h"
#include "tests/keystore/KeysFileFixtures.h"
#include "tests/platform/launch/ScriptedLauncher.h"
#include "tests/support/ScriptedServices.h"

#include "config/Config.h"
#include "platform/com/ShellExtInterfaces.h"
#include "shellhost/SelectionDataObject.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::test {

/// A handler object of one class with a selection.
struct Handler {
    com::IContextMenu* menu = nullptr;
    ~Handler()
    {
        if (menu)
            menu->Release();
    }
    com::HRESULT invoke(unsigned offset, QWidget* owner = nullptr)
    {
        com::CMINVOKECOMMANDINFO info;
        info.hwnd = owner;
        info.lpVerb = com::makeIntResource(static_cast<com::WORD>(offset));
        return menu->InvokeCommand(&info);
    }
};

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_module.loaded()); }

    /// A new object of `clsid` initialised with `paths`.
    void make(Handler& handler, const com::CLSID& clsid, const std::vector<std::string>& paths)
    {
        void* object = nullptr;
        ASSERT_EQ(m_module.DllGetClassObject(clsid, com::IID_IClassFactory, &object), com::S_OK);
        auto* factory = static_cast<com::IClassFactory*>(object);
        com::IShellExtInit* init = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, com::IID_IShellExtInit,
                                          reinterpret_cast<void**>(&init)),
                  com::S_OK);
        factory->Release();
        ASSERT_EQ(init->QueryInterface(com::IID_IContextMenu, reinterpret_cast<void**>(&handler.menu)),
                  com::S_OK);
        auto* data = new shellhost::SelectionDataObject(paths);
        EXPECT_EQ(init->Initialize(nullptr, data, nullptr), com::S_OK);
        data->Release();
        init->Release();
    }

    /// Stores a configuration naming `keysFile` as the default keys file and, when
    /// `currentId` is not 0, its key `currentId` as the current key.
    /// `currentKeysFile` (default: `keysFile`) holds the current key.
    static void storeConfig(const std::string& keysFile, std::uint32_t currentId,
                            const std::string& currentKeysFile = {})
    {
        ConfigRecord record = defaultConfigRecord();
        setFieldText(record.DefaultKeysPath, sizeof record.DefaultKeysPath, keysFile);
        record.CurrentKeyId = currentId;
        if (currentId)
            setFieldText(record.CurrentKeysPath, sizeof record.CurrentKeysPath,
                         currentKeysFile.empty() ? keysFile : currentKeysFile);
        record.FilesEncrypted = 7;
        WriteConfigRecord(record);
    }

    /// A keys file with the keys 0x01 (DES) and 0x1a (3DES), stored as the default.
    std::string useKeysFile(std::uint32_t currentId = 0)
    {
        const std::string path = makeTempFolder("keys") + "keys.velk";
        writeFile(path, keysFileBytes({makeKey(0x01, 0), makeKey(0x1a, 1)}));
        storeConfig(path, currentId);
        return path;
    }

    /// The keys window's answer at the next command: OK with row `row`, or Cancel.
    void chooseKeyRow(int row)
    {
        m_modal.when<QDialog>([this, row](QDialog& dialog) {
            keysWindowSeen = dialog.objectName().toStdString();
            unloadWhileOpen = m_module.DllCanUnloadNow();
            auto* list = dialog.findChild<QTreeWidget*>("KeyList");
            ASSERT_NE(list, nullptr);
            keyRows = list->topLevelItemCount();
            if (row < 0 || row >= keyRows) {
                dialog.findChild<QPushButton*>("Cancel_Butt")->click();
                return;
            }
            list->setCurrentItem(list->topLevelItem(row));
            dialog.findChild<QPushButton*>("Ok_Butt")->click();
        });
    }

    /// Answers the message whose text starts with `prefix`.
    void answer(const std::string& prefix, int reply)
    {
        m_boxes.onShow = [prefix, reply, previous = m_boxes.onShow](const ShownMessage& m) {
            if (m.text.rfind(prefix, 0) == 0)
                return reply;
            return previous ? previous(m) : ((m.style & MB_YESNO) ? int(IDNO) : int(IDOK));
        };
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (const ShownMessage& m : m_boxes.shown)
            all.push_back(m.text);
        return all;
    }

    LoadedModule m_module{VELK_MENU_MODULE};
    ScriptedMessageBox m_boxes;
    ScriptedFileDialogs m_dialogs;
    ScriptedLauncher m_launcher;
    ModalDriver m_modal;
    QWidget m_explorer; ///< the window that invokes the commands
    std::string keysWindowSeen;
    int keyRows = -1;
    com::HRESULT unloadWhileOpen = com::E_FAIL;
};

} // namespace velk::test
