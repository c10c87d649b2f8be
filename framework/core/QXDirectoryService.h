#pragma once

#include "framework/core/IQXDirectoryService.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

// The portable directory service: the table of named folders, filled by
// providers. It is itself the provider of the eight framework tokens, which
// it files in Initialize. It starts before every other service and stops
// after all of them. The platform supplies the two roots.
//
// Make it with std::make_shared: Initialize files the service through its
// own shared pointer.
class QXDirectoryService : public IQXDirectoryService,
                           public IQXServicePriority,
                           public IQXDirectory,
                           public std::enable_shared_from_this<QXDirectoryService> {
public:
    // IQXService
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    // IQXDirectoryService
    QXResult AddDirectory(std::shared_ptr<IQXDirectory> provider) override;
    QXResult GetDirectory(const std::wstring& token, LQXPath& path, bool create) override;

    // IQXServicePriority: first to start, last to stop.
    QXResult GetStartPriority(int& priority) override;
    QXResult GetStopPriority(int& priority) override;

    // IQXDirectory: the framework tokens, in this order: resources, themes,
    // templates, locales, user, default settings, user settings, user
    // temporary. On failure of the root the name stays empty and the root's
    // result is returned.
    QXResult GetCount(int& count) override;
    QXResult GetEntry(int index, std::wstring& name, LQXPath& path) override;

private:
    std::shared_mutex m_mutex;
    std::map<std::wstring, LQXPath> m_directories;
};
