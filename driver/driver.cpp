namespace driver { void placeholder(); void placeholder() {} }
